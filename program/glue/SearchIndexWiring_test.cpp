/*
 * Writes small generated atlases into temporary folders and checks what the two installed
 * factories change. The first test builds one atlas with the index builder and one without, and
 * looks at the name search offsets in each index header. The second builds an atlas with names and
 * then opens its merged indexes through the installed readers. The factories are process-wide, so
 * each test takes away what it installed.
 */
#include "program/glue/SearchIndexWiring.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/streams/StreamSource.h"
#include "base/testing/TempFolder.h"
#include "base/text/SearchPattern.h"
#include "base/text/String.h"
#include "map/atlas/AtlasGroupIndexMatch.h"
#include "map/atlas/AtlasGroups.h"
#include "map/atlas/AtlasIndexFile.h"
#include "map/atlas/AtlasIndexLayout.h"
#include "map/atlas/SearchServices.h"
#include "map/atlas/indexwriter/TextSearchIndex.h"
#include "mapwriter/SmallMapWriter.h"
#include "search/nameindex/NameSearchIndex.h"
#include "tools/demoatlas/ClassicMapOutput.h"
#include "tools/demoatlas/DemoAtlas.h"
#include "tools/demoatlas/TownGenerator.h"

namespace program {
namespace {

// Picks the file whose name starts with "Index." and reads its header. The opened source goes back
// through the parameter because the header's offsets are used on it afterwards. The checks are
// EXPECT, not ASSERT, since an ASSERT cannot be used in a function that returns a value.
map::AtlasIndexHeader indexHeaderIn(const std::string& folder,
                                    std::unique_ptr<os::FileStreamSource>& source) {
    std::string path;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string().rfind("Index.", 0) == 0) path = entry.path().string();
    map::AtlasIndexHeader header;
    EXPECT_FALSE(path.empty()) << "no index in " << folder;
    const std::u16string text(path.begin(), path.end());
    source = std::make_unique<os::FileStreamSource>(os::String(text.c_str()));
    EXPECT_TRUE(map::AtlasIndexFile::readHeader(*source, 0, header));
    return header;
}

TEST(SearchIndexWiring, AnAtlasIndexCarriesItsMapsNamesWhileTheBuilderIsInstalled) {
    os::testing::TempFolder temp("names-wiring");
    const map::demo::Model model = map::demo::generateTown(2);
    const std::vector<map::demo::AtlasFile> maps = map::demo::demoAtlasMaps(model, 2);
    // A street of the first map, so its name must be among those the builder merges.
    const std::u16string street = map::demo::classicMapDescription(model, 0).streets.at(0).name;

    // Each pass writes to a folder of its own, so the second cannot find the index of the first.
    for (const bool installed : {true, false}) {
        SCOPED_TRACE(installed);
        installSearchIndexBuilder(installed);
        const std::string folder = temp.hostOf(installed ? "with" : "without");
        map::demo::writeDemoAtlas(maps, folder);
        std::unique_ptr<os::FileStreamSource> source;
        const map::AtlasIndexHeader header = indexHeaderIn(folder, source);
        if (!installed) {
            // Offset 0 means that the index carries no merged names.
            EXPECT_EQ(header.nameSearchData, 0u);
            EXPECT_EQ(header.nameSearchExtra, 0u);
            continue;
        }
        ASSERT_NE(header.nameSearchData, 0u);
        ASSERT_NE(header.nameSearchExtra, 0u);
        search::NameSearchIndex names;
        names.open(*source, header.nameSearchData, header.mapCount);
        std::vector<search::NameIndexEntry> found;
        // Searches for the first five characters of the street's name; one entry or more is
        // enough, as other streets may begin alike.
        names.find(os::SearchPattern(os::String(street.substr(0, 5).c_str()), true), nullptr, found, nullptr,
                   nullptr, 0, header.nameSearchExtra);
        EXPECT_FALSE(found.empty());
    }
    installSearchIndexBuilder(false);
    EXPECT_EQ(map::TextSearchIndexFactory::installed(), nullptr);
}

TEST(SearchIndexWiring, TheAtlasSearchesReadTheGroupIndexesWhileTheReadersAreInstalled) {
    os::testing::TempFolder temp("group-readers-wiring");
    installSearchIndexBuilder(true);
    const std::string folder = temp.hostOf("atlas");
    map::demo::writeDemoAtlas(map::demo::demoAtlasMaps(map::demo::generateTown(2), 2), folder);
    // The builder is needed only while the atlas is written. Taking it away here shows that
    // reading depends on the readers alone.
    installSearchIndexBuilder(false);
    std::unique_ptr<os::FileStreamSource> source;
    const map::AtlasIndexHeader header = indexHeaderIn(folder, source);
    ASSERT_NE(header.nameSearchData, 0u);

    // The group is filled by hand with the two header values the readers need, in place of loading
    // the atlas.
    map::AtlasGroup group;
    group.nameSearchWord = header.nameSearchData;
    group.value92 = header.nameSearchExtra;
    std::vector<map::AtlasIndexEntry> entries(header.mapCount);
    // Ending on false leaves no readers installed for later tests.
    for (const bool installed : {true, false}) {
        SCOPED_TRACE(installed);
        installGroupIndexReaders(installed);
        map::GroupIndexReaders* readers = map::GroupIndexReaders::installed();
        if (!installed) {
            EXPECT_EQ(readers, nullptr);
            continue;
        }
        ASSERT_NE(readers, nullptr);
        std::unique_ptr<map::GroupNameIndexReader> names = readers->makeNameIndexReader(entries, group);
        ASSERT_TRUE(names);
        names->open(*source, group.nameSearchWord, false);
        EXPECT_GT(names->entryCount(), 0u);
        EXPECT_TRUE(readers->makeCategoryIndexReader(entries, group));
    }
}

}  // namespace
}  // namespace program
